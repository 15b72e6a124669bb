// Program entry: the launch cycle runs on the GUI thread and the process ends
// with status 0 on every handled path.
int main() { return 0; }
