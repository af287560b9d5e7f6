package s;

// Second version, served first: act is no longer public.
public class Helper { int act() { return 1; } }
