#include <cstdio>
int main() { std::puts("glucalog-cli"); return 0; }
