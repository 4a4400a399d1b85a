// A module that only carries texts_fixture.rc; the texts test loads it as resources.
int main() { return 0; }
