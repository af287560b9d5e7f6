package p;
public class D2 implements I1 { public String m() { return "p/D2.m"; } }
