// The entry point before the C runtime's: CorvelBeforeRuntime() with the
// kernel's initial stack read as argc, argv and envp, then the runtime's own
// _start with the stack and registers as the kernel left them (rdx, the
// exit hook, is 0 for a static program but kept all the same).
#include "platform/win32/program_entry.h"

#if defined(__x86_64__)
asm(R"(
  .text
  .globl corvel_program_entry
  .type corvel_program_entry, @function
corvel_program_entry:
  endbr64
  xor %ebp, %ebp
  mov %rsp, %rbx
  mov %rdx, %r12
  mov (%rsp), %edi
  lea 8(%rsp), %rsi
  lea 16(%rsp,%rdi,8), %rdx
  and $-16, %rsp
  call CorvelBeforeRuntime
  mov %rbx, %rsp
  mov %r12, %rdx
  xor %ebx, %ebx
  xor %r12d, %r12d
  jmp _start
  .size corvel_program_entry, .-corvel_program_entry
)");
#endif
