package lib;

public class L8 extends L7 {}
