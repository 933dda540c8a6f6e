# What the Windows programs' version resources (version.rc.in) and the
# installer (installer.nsh.in) say of the product, in one place.
set(PRIME_FACTORS_COMPANY "the prime_factors developers")
set(PRIME_FACTORS_COPYRIGHT "Copyright (c) 2026 the prime_factors developers")
set(PRIME_FACTORS_LICENSE_NOTE "MIT License; see LICENSE beside the programs.")
