package lib;

// Present, but its superclass is gone.
public class GoneSub extends Gone {}
