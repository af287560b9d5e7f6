package p;

// Overrides kind(): a virtual call runs this one, a non-virtual call through
// JniTarget's method ID runs JniTarget's.
public class JniTargetSub extends JniTarget {
    public JniTargetSub(int base) {
        super(base);
    }

    public int kind() {
        return 2;
    }

    public int sides() {
        return 3;
    }
}
