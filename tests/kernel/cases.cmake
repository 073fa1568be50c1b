# Every case of the kernel guest, in the order it runs. Add a line per test
# binary (or per gtest filter that needs other gadgets); all run in one boot.

corvel_kernel_case(kernel_smoke BINARY kernel_gadget ARGS hidraw dummy_udc.0 5000 GADGETS echo8)
