package p;

// Class constants (`ldc` of a class): the class's own and arrays of
// primitives. The kernel test compares each answer with the class object the
// runtime holds for the type.
public interface Consts {
    static Object self() {
        return Consts.class;
    }


    static Object ints() {
        return int[].class;
    }

    static Object longs() {
        return long[][].class;
    }

    // A class not compiled yet, and an array of a class.
    static Object other() {
        return Calc.class;
    }

    static Object strings() {
        return String[][].class;
    }

    // A method whose result type is Class.
    static Class<?> typed() {
        return Consts.class;
    }

    // Two loads of one constant answer one object.
    static int same() {
        return Consts.class == Consts.class && int[].class == int[].class ? 1 : 0;
    }
}
