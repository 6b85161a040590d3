// The program that compiles the programs' precompiled header.
int main()
{
    return 0;
}
