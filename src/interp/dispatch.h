// How the fast paths jump from one instruction's code to the next: threaded dispatch through
// label addresses (computed goto) where the compiler has it, or a portable switch. The build
// chooses with -DKORVANE_DISPATCH=goto|switch; the default is threaded where available.
#pragma once

// WebAssembly has no indirect jump: the compiler turns label addresses into one switch there,
// so threaded dispatch would only cost code.
#if defined(KORVANE_DISPATCH_SWITCH) || defined(__wasm__)
#define KV_THREADED_DISPATCH 0
#elif defined(__GNUC__)
#define KV_THREADED_DISPATCH 1
#else
#define KV_THREADED_DISPATCH 0
#endif
