// The yardstick of the hand-over's price (split_start_bench): a program that
// exits at once, found by a copy of corvel as its dialog's program.
int main() { return 0; }
