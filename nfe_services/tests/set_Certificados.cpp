// The test certificates of the fiscal document base, built into this test program once: the other
// tests of the program include only ssl_TestCertificados.h.
#include "dfe_base/tests/ssl_TestCertificados.cpp"
