package sun.reflect;

// The marker superclass of the reflection accessors, whose subclasses the
// run-time compiler does not verify.
public class MagicAccessorImpl {
}
