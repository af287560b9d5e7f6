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

    // Two loads of one constant answer one object.
    static int same() {
        return Consts.class == Consts.class && int[].class == int[].class ? 1 : 0;
    }
}
