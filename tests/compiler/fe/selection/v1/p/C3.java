package p;
public class C3 extends q.B3 { public String m() { return "p/C3.m"; } }
