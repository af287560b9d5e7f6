package p;

// Overrides plus: a reflective call of JniReflect.plus on this receiver runs
// the override.
public class JniReflectSub extends JniReflect {
    public JniReflectSub(int base) {
        super(base);
    }

    @Override
    public int plus(int x) {
        return base * 100 + x;
    }
}
