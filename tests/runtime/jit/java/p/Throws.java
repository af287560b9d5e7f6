package p;

// Exceptions thrown and caught in run-time compiled code: in one method,
// across frames and classes, through finally blocks and rethrows, raised by
// the runtime for a null reference or a division by zero, and left uncaught
// for the caller. ThrowsOracle prints what java answers for the calls the
// kernel test makes.
public class Throws {
    static int counter;
    // Object: the class's own fields name only loaded types.
    static Object last;

    int value;

    Throws(int value) {
        this.value = value;
    }

    public static int catchHere(int x) {
        try {
            if (x < 0) {
                IllegalArgumentException thrown = new IllegalArgumentException("negative");
                last = thrown;
                throw thrown;
            }
            return x * 2;
        } catch (IllegalArgumentException e) {
            return e == last ? 1001 : 1002;
        }
    }

    static int dive(int n) {
        if (n == 0) {
            IllegalStateException thrown = new IllegalStateException("deep");
            last = thrown;
            throw thrown;
        }
        counter++;
        return dive(n - 1) + 1;
    }

    // Thrown `depth` frames down, caught here by a superclass.
    public static int acrossFrames(int depth) {
        counter = 0;
        try {
            return dive(depth);
        } catch (RuntimeException e) {
            return (e == last ? 70 : 80) + counter * 100;
        }
    }

    static void maybeThrow(int x) {
        if (x < 0) throw new IllegalArgumentException("negative");
    }

    // The finally block runs on both paths; the handler after it only on
    // the exceptional one.
    public static int withFinally(int x) {
        counter = 0;
        try {
            try {
                maybeThrow(x);
                counter += 1;
            } finally {
                counter += 10;
            }
        } catch (IllegalArgumentException e) {
            counter += 100;
        }
        return counter;
    }

    // A finally block of a frame the exception leaves.
    static int leaky(int x) {
        try {
            maybeThrow(x);
            return 1;
        } finally {
            counter += 5;
        }
    }

    public static int finallyOnTheWayOut(int x) {
        counter = 0;
        try {
            return leaky(x) + counter;
        } catch (IllegalArgumentException e) {
            return 200 + counter;
        }
    }

    // Caught and thrown on: the same object reaches the caller.
    static int rethrower(int x) {
        try {
            maybeThrow(x);
            return 0;
        } catch (IllegalArgumentException e) {
            counter += 1000;
            last = e;
            throw e;
        }
    }

    public static int rethrow(int x) {
        counter = 0;
        try {
            return rethrower(x);
        } catch (IllegalArgumentException e) {
            return counter + (e == last ? 1 : 2);
        }
    }

    static int fail(int x) {
        if (x > 0) throw new IllegalStateException("helper");
        return x;
    }

    static int divideBy(int a, int b) {
        return a / b;
    }

    static int length(int[] a) {
        return a.length;
    }

    // Replaced by a new exception on the way up.
    static int wrapper(int x) {
        try {
            return fail(x);
        } catch (IllegalStateException e) {
            throw new RuntimeException("wrapped", e);
        }
    }

    public static int wrapped(int x) {
        try {
            return wrapper(x);
        } catch (IllegalStateException e) {
            return 301;
        } catch (RuntimeException e) {
            return 302;
        }
    }

    // Thrown by the class library's code.
    public static int otherClass(int x) {
        try {
            return Integer.parseInt(x > 0 ? "12x" : "-12");
        } catch (NumberFormatException e) {
            return 401;
        } catch (IllegalArgumentException e) {
            return 402;
        }
    }

    // Null references: an array length, a field, and a callee's array.
    public static int nullArray(int x) {
        int[] a = x > 0 ? new int[x] : null;
        try {
            return a.length;
        } catch (NullPointerException e) {
            return -1;
        }
    }

    public static int nullField(int x) {
        Throws t = x > 0 ? new Throws(x) : null;
        try {
            return t.value;
        } catch (NullPointerException e) {
            return -2;
        }
    }

    public static int nullInCallee(int x) {
        try {
            return length(x > 0 ? new int[x] : null);
        } catch (NullPointerException e) {
            return -3;
        } catch (RuntimeException e) {
            return -30;
        }
    }

    // Division by zero, here and in a callee; a long remainder.
    public static int divide(int a, int b) {
        try {
            return a / b;
        } catch (ArithmeticException e) {
            return -4;
        }
    }

    public static long remainder(long a, long b) {
        try {
            return a % b;
        } catch (ArithmeticException e) {
            return -5;
        }
    }

    public static int divideInCallee(int a, int b) {
        try {
            return divideBy(a, b);
        } catch (ArithmeticException e) {
            return -6;
        }
    }

    // Raised by the allocation entries (a negative length, of a primitive,
    // a reference and a multi-dimensional array) and by the runtime's index,
    // cast and store checks, caught by the class library's class or a
    // superclass of it.
    public static int arrays(int k) {
        Object[] strings = new String[1];
        Object boxed = Integer.valueOf(k);
        try {
            switch (k) {
                case 0:
                    return new int[k - 2].length;
                case 1:
                    return new Object[k - 3].length;
                case 2:
                    return new long[3][k - 4].length;
                case 3:
                    return (new int[2][k])[k - 2][k];
                case 4:
                    return ((String) boxed).length();
                case 5:
                    strings[0] = boxed;
                    return 0;
                default:
                    return new int[k].length;
            }
        } catch (NegativeArraySizeException e) {
            return -10 - k;
        } catch (ArrayIndexOutOfBoundsException e) {
            return -20 - k;
        } catch (ClassCastException e) {
            return -30 - k;
        } catch (RuntimeException e) {
            return -40 - k;
        }
    }

    // The first handler whose type matches, in table order.
    static void raise(int k) {
        switch (k) {
            case 0:
                counter = 1 / (k * counter);
                return;
            case 1:
                throw new IllegalArgumentException("one");
            case 2:
                throw new NumberFormatException("two");
            case 3:
                throw new IllegalStateException("three");
            case 4:
                throw new Error("four");
            default:
                return;
        }
    }

    public static int which(int k) {
        try {
            raise(k);
            return 0;
        } catch (ArithmeticException e) {
            return 1;
        } catch (IllegalArgumentException e) {
            return 2;
        } catch (RuntimeException e) {
            return 3;
        } catch (Throwable t) {
            return 4;
        }
    }

    // Thrown two frames down and caught by nobody.
    public static int uncaught(int x) {
        return rethrower(x - 1) + x;
    }

    public static int uncaughtMessage(int x) {
        return fail(x);
    }

    public static int uncaughtFromLibrary(int x) {
        return Integer.parseInt("12x") + x;
    }

    public static int uncaughtDivide(int x) {
        return divideBy(x, 0);
    }

    public static int uncaughtNull(int x) {
        return length(null) + x;
    }
}
