package java.lang.invoke;

// A stand-in with the field whose offset the compiler arguments carry.
final class MemberName {
    Object clazz;
    long entryPoint;
    int slot = -1;
}
