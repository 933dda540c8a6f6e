// prime_factors for the web page: the same dialogue as app/main.cpp
// (run_dialogue), once per call of page_run, with its standard input and
// output on the page's terminal by way of three JavaScript imports, declared
// with Emscripten's documented EM_JS and EM_ASYNC_JS (emscripten.h). One
// module serves every run of a visit: each run ends having given back all it
// took (the prime list, the division's digits, its streams and whatever input
// they held), so that the next finds the module as the first did. The page's
// script (web/src/program.js) gives the module three functions:
//
//   takeInput(size)   at most size bytes of the lines typed and not yet read,
//                     as a Uint8Array, empty when there are none;
//   waitForInput()    a promise that settles once another line is typed
//                     (never rejected: a page's input never ends);
//   writeOutput(bytes) what the program wrote on its standard output.
//
// Only waiting for a line suspends the program (Asyncify, with EM_ASYNC_JS
// among its default imports); the rest runs as any other code.
#include <emscripten.h>

#include <array>
#include <istream>
#include <ostream>
#include <streambuf>

#include "dialogue.h"

EM_JS(int, page_take_input, (char* buffer, int size), {
  var bytes = Module['takeInput'](size);
  HEAPU8.set(bytes, buffer);
  return bytes.length;
});

EM_ASYNC_JS(void, page_wait_for_input, (), {
  await Module['waitForInput']();
});

EM_JS(void, page_write_output, (const char* data, int size), {
  Module['writeOutput'](HEAPU8.slice(data, data + size));
});

namespace {

constexpr int buffer_size = 4096;

// Standard input: the lines the user typed, as they come. It never ends.
class page_input : public std::streambuf {
 protected:
  int_type underflow() override {
    int count = page_take_input(buffer_.data(), buffer_size);
    while (count == 0) {
      page_wait_for_input();
      count = page_take_input(buffer_.data(), buffer_size);
    }
    setg(buffer_.data(), buffer_.data(), buffer_.data() + count);
    return traits_type::to_int_type(buffer_[0]);
  }

 private:
  std::array<char, buffer_size> buffer_{};
};

// Standard output: handed to the page whenever the buffer fills or the
// dialogue flushes (before every read, so a prompt shows at once).
class page_output : public std::streambuf {
 public:
  page_output() { setp(buffer_.data(), buffer_.data() + buffer_size); }

 protected:
  int_type overflow(int_type c) override {
    hand_over();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override {
    hand_over();
    return 0;
  }

 private:
  void hand_over() {
    if (pptr() > pbase()) page_write_output(pbase(), static_cast<int>(pptr() - pbase()));
    setp(buffer_.data(), buffer_.data() + buffer_size);
  }

  std::array<char, buffer_size> buffer_{};
};

}  // namespace

// One run of the dialogue; returns its exit status. Whatever the user typed
// past what the dialogue read stays in this run's input and goes with it.
extern "C" EMSCRIPTEN_KEEPALIVE int page_run() {
  int status = 0;
  {
    page_input input;
    page_output output;
    std::istream in(&input);
    std::ostream out(&output);
    status = run_dialogue(in, out);
    out.flush();
  }
  release_dialogue_memory();
  return status;
}
