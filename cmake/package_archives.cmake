# Run by cpack after each generator, before the checksums
# (CPACK_POST_BUILD_SCRIPTS), so that the same staged files give the same
# bytes: cpack's own .tar.gz and .zip list the members in the order the file
# system happens to give them, and its .zip records each file's access and
# change times and the builder's user. Those two are made again:
#   .tar.gz  GNU tar, members sorted by name, owner root, every time
#            SOURCE_DATE_EPOCH; gzip -n keeps the time and name out of its header
#   .zip     Info-ZIP, members sorted by name, no extra fields (-X: no times
#            beyond the DOS one, no owner), the DOS time read in UTC
#   .deb     cpack writes its three members with modes from the builder's
#            umask: each becomes rw-r--r--, in place in the ar headers
#            (perl, which every Debian system has)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.deb$")
    find_program(PERL_PROGRAM perl REQUIRED)
    # An ar member header is 60 bytes: name 16, time 12, owner 6, group 6,
    # mode 8 (octal text), size 10, then the member, padded to an even length.
    execute_process(
      COMMAND ${PERL_PROGRAM} -e [[
        open(my $f, '+<:raw', $ARGV[0]) or die "$ARGV[0]: $!";
        local $/; my $deb = <$f>;
        substr($deb, 0, 8) eq "!<arch>\n" or die "$ARGV[0] is no ar archive";
        for (my $at = 8; $at + 60 <= length($deb);) {
          substr($deb, $at + 40, 8) = sprintf('%-8s', '100644');
          my $size = substr($deb, $at + 48, 10) + 0;
          $at += 60 + $size + ($size & 1);
        }
        seek($f, 0, 0); print $f $deb; close($f) or die;
      ]] ${package}
      COMMAND_ERROR_IS_FATAL ANY)
    continue()
  endif()
  if(NOT package MATCHES "\\.(tar\\.gz|zip)$")
    continue()
  endif()
  get_filename_component(top "${CPACK_TEMPORARY_DIRECTORY}" NAME)
  get_filename_component(parent "${CPACK_TEMPORARY_DIRECTORY}" DIRECTORY)
  file(REMOVE ${package})
  if(package MATCHES "\\.tar\\.gz$")
    find_program(TAR_PROGRAM tar REQUIRED)
    find_program(GZIP_PROGRAM gzip REQUIRED)
    execute_process(
      COMMAND ${TAR_PROGRAM} --create --format=gnu --sort=name
              --owner=root:0 --group=root:0 "--mtime=@$ENV{SOURCE_DATE_EPOCH}" ${top}
      COMMAND ${GZIP_PROGRAM} -9 -n
      WORKING_DIRECTORY ${parent}
      OUTPUT_FILE ${package}
      COMMAND_ERROR_IS_FATAL ANY)
  else()
    find_program(ZIP_PROGRAM zip REQUIRED)
    file(GLOB_RECURSE members RELATIVE ${parent} "${CPACK_TEMPORARY_DIRECTORY}/*")
    list(SORT members)
    set(ENV{TZ} UTC0)
    execute_process(COMMAND ${ZIP_PROGRAM} -X -D -9 -q ${package} ${members}
                    WORKING_DIRECTORY ${parent}
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
