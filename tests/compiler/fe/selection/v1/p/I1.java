package p;
public interface I1 { default String m() { return "p/I1.m"; } }
