package s;

// Takes Face.act from its superclass.
public class Impl2 extends Helper2 implements Face {}
