// A module for the loader's tests: calls a function no library defines, so
// it must not load (it is bound at once, as every module of the program).
extern "C" int LoaderTestNowhere();

extern "C" __attribute__((visibility("default"))) int LoaderTestCallsNowhere() {
  return LoaderTestNowhere() + 1;
}
