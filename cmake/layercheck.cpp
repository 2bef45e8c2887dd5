// Linked with one whole layer of the plug-in and the layers it names, nothing more: a call into a
// layer above is an undefined reference here.
int main() { return 0; }
