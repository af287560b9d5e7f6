package s;

// First version: its public act implements Face for Impl.
public class Helper { public int act() { return 1; } }
