#pragma once

// exchange_bench --memory [REPORTS]: the receive area's resident memory at its
// line limit and far past it (receive_memory.cpp).
int RunReceiveMemory(int argc, char** argv);
