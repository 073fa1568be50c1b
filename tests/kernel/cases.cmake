# Every case of the kernel guest, in the order it runs. Add a line per test
# binary (or per gtest filter that needs other gadgets); all run in one boot.
# A case has at most four gadgets (the gadget HID function has four minors).

corvel_kernel_case(kernel_hidraw BINARY kernel_hidraw_test
  ARGS --gtest_filter=-HidrawTwins.*:HidrawNonRoot.*:HidrawRemoval.*
  GADGETS unnum8 num2x8 unnum64 stall8)
corvel_kernel_case(kernel_hidraw_removal BINARY kernel_hidraw_test
  ARGS --gtest_filter=HidrawRemoval.* GADGETS gone8)
corvel_kernel_case(kernel_hidraw_twins BINARY kernel_hidraw_test
  ARGS --gtest_filter=HidrawTwins.* GADGETS twin0100 twin0200)
corvel_kernel_case(kernel_hidraw_nonroot BINARY kernel_hidraw_test
  ARGS --gtest_filter=HidrawNonRoot.* GADGETS unnum8 USER nobody)

# The benchmark: figures only, it fails only when it cannot run.
corvel_kernel_case(kernel_bench_hidraw_read BINARY hidraw_read_bench ARGS 2 GADGETS unnum8)
