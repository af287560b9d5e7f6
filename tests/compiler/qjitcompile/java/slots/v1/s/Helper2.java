package s;

// First version: its public act implements Face for Impl2.
public class Helper2 { public int act() { return 1; } }
