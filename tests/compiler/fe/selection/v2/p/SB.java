package p;
public class SB extends SA { public String m() { return "p/SB.m"; } }
