package lib;

public class Q extends P {}
