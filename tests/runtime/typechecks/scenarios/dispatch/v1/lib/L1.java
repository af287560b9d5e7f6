package lib;

public class L1 extends L0 {}
