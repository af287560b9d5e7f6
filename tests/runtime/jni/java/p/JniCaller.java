package p;

// A compiled method calling a native one, whose C++ body looks at the stack:
// the caller queries and a stack trace taken in the native.
public class JniCaller {
    static native int probe(int depth);

    static int call(int depth) {
        return probe(depth) + 1;
    }
}
