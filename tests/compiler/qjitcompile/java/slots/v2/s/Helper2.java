package s;

// Second version, served first: act is static.
public class Helper2 { public static int act() { return 1; } }
