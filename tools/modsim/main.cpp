// vemro-modsim: the simulated plant on a pseudo-terminal.
int main() { return 0; }
