# The build folders and their configure options, shared by scripts/test.sh and scripts/fuzz.sh (sourced).
#   plain           build/             GCC
#   sanitize        build-asan/        GCC, AddressSanitizer and UndefinedBehaviorSanitizer
#   clang           build-clang/       clang
#   clang-sanitize  build-clang-asan/  clang, both sanitizers and the libFuzzer coverage, with the fuzz targets
vantora_build_dir() {
  case "$1" in
    plain) echo "$root/build" ;;
    sanitize) echo "$root/build-asan" ;;
    clang) echo "$root/build-clang" ;;
    clang-sanitize) echo "$root/build-clang-asan" ;;
    *) echo "unknown build $1" >&2; return 2 ;;
  esac
}
vantora_build_args() {
  local clang="-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++"
  case "$1" in
    plain) echo "" ;;
    sanitize) echo "-DVANTORA_SANITIZE=ON" ;;
    clang) echo "$clang" ;;
    clang-sanitize) echo "$clang -DVANTORA_SANITIZE=ON -DVANTORA_FUZZ=ON" ;;
    *) echo "unknown build $1" >&2; return 2 ;;
  esac
}
# Sanitizer settings of every run (read at build time too: test discovery runs the test programs).
vantora_sanitizer_env() {
  export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=0:fast_unwind_on_malloc=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  export LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp:print_suppressions=0
}
