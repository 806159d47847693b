// Donor of the tests' precompiled header (GoogleTest and the standard headers
// most tests include); every test target reuses it, see tests/CMakeLists.txt.
