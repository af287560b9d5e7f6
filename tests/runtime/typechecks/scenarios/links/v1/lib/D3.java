package lib;

public class D3 implements J2, J1 {}
