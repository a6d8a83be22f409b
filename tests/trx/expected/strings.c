/*
 ***************************************************************************
 *                                                                         *
 *    This file was prepared by KORVEX code restoration utility Ver 0.1    *
 *    Data section: the variables of the listing as C declarations;        *
 *    the translator appends the procedures as C functions.                *
 *                                                                         *
 ***************************************************************************
 */

#include       "KORVEX.H"

Segment_t CODE_SEG_1;

char var1_10b [ 129 ] = "Hello$\0THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG"
		      "; 0123456789ABCDE\0\0\0\0\0\0\0\0\0\0ERROR!$OK\0ERRO!$OK\0AB-A"
		      "B-AB-AB-AB-AB-AB-AB-AB-AB-";
Byte var1_18c [ 9 ] = {
	 1,  2,  3,  4,  5,  69,  78,  68,  36
	};


/*======== Code section prepared by KORVEX code restoration utility =======*/

void far main();


/****************************************************************************/
		void far main()
/****************************************************************************/
{

	
	ah = 9;  /*RGP : RM_Table_init*/
	dx = 0x10B;  /*RGP : RM_Table_init*/
	geninterrupt(0x21);	/*  DOS func ( ah ) = 9 */
				/*  Display string */
				/*  Input: DS:DX-output string */
	ax = *(Word *)var1_18c;  /*RGP : RM_Table_init*/
	
}