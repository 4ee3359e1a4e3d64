// Program entry of Brevalle. Until the shell lands it only starts and exits cleanly.
int main() { return 0; }
