// libcrypto, loaded on the first call of one of its functions: a start that signs, encrypts or
// verifies nothing does not map and relocate it. Each function of crypto_functions.inc is
// defined here as a jump through its own slot; the slot first holds a stub that has the slot
// bound (qx_crypto_bind, crypto_library.cpp) and then goes on to the function with the
// caller's registers as they were, so any signature, variadic ones too, passes unchanged.

    .section .note.GNU-stack, "", @progbits

// The slot holds the address jumped to, then the function's name.
.macro QX_CRYPTO_TRAMPOLINE name
    .text
    .globl \name
    .type \name, @function
    .balign 16
\name:
    endbr64
    jmp *qx_crypto_slot_\name(%rip)
    .size \name, . - \name
    .type qx_crypto_stub_\name, @function
qx_crypto_stub_\name:
    endbr64
    leaq qx_crypto_slot_\name(%rip), %r11
    jmp qx_crypto_first_call
    .size qx_crypto_stub_\name, . - qx_crypto_stub_\name
    .data
    .balign 16
qx_crypto_slot_\name:
    .quad qx_crypto_stub_\name
    .quad qx_crypto_name_\name
    .section .rodata.str1.1, "aMS", @progbits, 1
qx_crypto_name_\name:
    .asciz "\name"
.endm

#define QX_CRYPTO_FUNCTION(name) QX_CRYPTO_TRAMPOLINE name
#include "crypto_functions.inc"

// Entered from a stub with the slot in r11 and the caller's arguments in their registers
// (al: the vector registers a variadic call uses). Keeps them, binds the slot and jumps on.
    .text
    .balign 16
    .type qx_crypto_first_call, @function
qx_crypto_first_call:
    pushq %rbp
    movq %rsp, %rbp
    pushq %rdi
    pushq %rsi
    pushq %rdx
    pushq %rcx
    pushq %r8
    pushq %r9
    pushq %rax
    pushq %r10
    subq $128, %rsp
    movdqu %xmm0, 0(%rsp)
    movdqu %xmm1, 16(%rsp)
    movdqu %xmm2, 32(%rsp)
    movdqu %xmm3, 48(%rsp)
    movdqu %xmm4, 64(%rsp)
    movdqu %xmm5, 80(%rsp)
    movdqu %xmm6, 96(%rsp)
    movdqu %xmm7, 112(%rsp)
    movq %r11, %rdi
    call qx_crypto_bind
    movq %rax, %r11
    movdqu 0(%rsp), %xmm0
    movdqu 16(%rsp), %xmm1
    movdqu 32(%rsp), %xmm2
    movdqu 48(%rsp), %xmm3
    movdqu 64(%rsp), %xmm4
    movdqu 80(%rsp), %xmm5
    movdqu 96(%rsp), %xmm6
    movdqu 112(%rsp), %xmm7
    addq $128, %rsp
    popq %r10
    popq %rax
    popq %r9
    popq %r8
    popq %rcx
    popq %rdx
    popq %rsi
    popq %rdi
    popq %rbp
    jmp *%r11
    .size qx_crypto_first_call, . - qx_crypto_first_call
