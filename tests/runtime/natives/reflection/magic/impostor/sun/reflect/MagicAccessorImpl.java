package sun.reflect;

/** An impostor of the runtime's accessor base, put on the class path by the test. */
public class MagicAccessorImpl {}
