package p;

// Classes whose objects need finalization or not: only a finalize()V whose
// body does something, declared or inherited, makes a class finalizable.
// (Each counts in its own field: the compiler binds only the supertypes of
// an application class.)
public class Finalizers {

    // Object's finalize, inherited.
    public static class None {
        int value;
    }

    // An override that does nothing.
    public static class Empty {
        int value;

        @Override
        protected void finalize() {
        }
    }

    public static class Real {
        static int finalized;
        int value;

        @Override
        protected void finalize() {
            finalized++;
        }
    }

    public static class RealSub extends Real {
    }

    public static class EmptySub extends Empty {
    }

    // finalize(int) is not the finalizer.
    public static class Other {
        static int finalized;
        int value;

        protected void finalize(int x) {
            finalized += x;
        }
    }

    // Does something again below a class whose finalizer did nothing.
    public static class RealBelowEmpty extends Empty {
        static int finalized;

        @Override
        protected void finalize() {
            finalized--;
        }
    }
}
