package p;
public class A { public String m() { return "p/A.m"; } }
