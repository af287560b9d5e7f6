package p;

// Exceptions through compiled frames: a division by zero thrown out of one
// method passes through its caller's finally block (a handler of any
// throwable, which counts and throws again) to the kernel's caller.
public class Thrower {
    static int cleanups;

    static int divide(int a, int b) {
        return a / b;
    }

    static int guarded(int a, int b) {
        try {
            return divide(a, b);
        } finally {
            cleanups++;
        }
    }

    static int twice(int a, int b) {
        try {
            return guarded(a, b) + guarded(b, a);
        } finally {
            cleanups += 10;
        }
    }

    static int cleanups() {
        return cleanups;
    }
}
