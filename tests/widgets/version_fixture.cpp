// A program that only carries a version block, for the tests that read one.
int main() {
    return 0;
}
