package lib;

public class L5 extends L4 {}
