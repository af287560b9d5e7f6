package s;

// Takes Face.act from its superclass.
public class Impl extends Helper implements Face {}
