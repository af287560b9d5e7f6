package p;
public class A3 { public String m() { return "p/A3.m"; } }
