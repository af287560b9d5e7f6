package lib;

// Present, but its interface is gone.
public class UsesIGone implements IGone {}
