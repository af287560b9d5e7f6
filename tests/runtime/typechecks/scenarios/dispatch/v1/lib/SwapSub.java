package lib;

// Inherits m from its superclass; implements IS itself.
public class SwapSub extends Base implements IS {}
